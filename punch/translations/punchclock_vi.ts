<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="vi" sourcelanguage="zh_TW">
<context>
    <name>EmployeeIdentification</name>
    <message>
        <source>請選擇輸入卡號！</source>
        <translation>Vui lòng nhập số thẻ của bạn.</translation>
    </message>
    <message>
        <source>請選擇員工編號！</source>
        <translation>Vui lòng chọn mã nhân viên của bạn.</translation>
    </message>
    <message>
        <source>卡號有誤！請重新輸入刷卡卡號！</source>
        <translation>Số thẻ không đúng!
Vui lòng nhập lại số thẻ.</translation>
    </message>
</context>
<context>
    <name>PunchRecorder</name>
    <message>
        <source>上班時間：</source>
        <translation>Giờ vào ca: </translation>
    </message>
    <message>
        <source>下班時間：</source>
        <translation>Giờ ra ca: </translation>
    </message>
    <message>
        <source>加班上班時間：</source>
        <translation>Giờ vào tăng ca: </translation>
    </message>
    <message>
        <source>加班下班時間：</source>
        <translation>Giờ ra tăng ca: </translation>
    </message>
</context>
<context>
    <name>TClock2</name>
    <message>
        <source>員工差勤打卡</source>
        <translation>Chấm công nhân viên</translation>
    </message>
    <message>
        <source>請選擇員工編號</source>
        <translation>Mã nhân viên</translation>
    </message>
    <message>
        <source>請輸入卡號</source>
        <translation>Số thẻ</translation>
    </message>
    <message>
        <source>今天日期</source>
        <translation>Ngày hôm nay</translation>
    </message>
    <message>
        <source>現在時間</source>
        <translation>Giờ hiện tại</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Vào ca</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>Ra ca</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Vào tăng ca</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>Ra tăng ca</translation>
    </message>
    <message>
        <source>已記錄於本機，資料庫恢復後補登</source>
        <translation>Đã lưu lượt chấm công trên máy này.
Sẽ ghi nhận khi hệ thống hoạt động lại.</translation>
    </message>
    <message>
        <source>打卡記錄無法寫入本機日誌：</source>
        <translation>Không ghi được lượt chấm công
vào nhật ký của máy này: </translation>
    </message>
    <message>
        <source>查詢紀錄</source>
        <translation>Xem chấm công</translation>
    </message>
</context>
<context>
    <name>TClockRecord</name>
    <message>
        <source>查詢紀錄</source>
        <translation>Lịch sử chấm công</translation>
    </message>
    <message>
        <source>列印</source>
        <translation>In</translation>
    </message>
    <message>
        <source>關閉</source>
        <translation>Đóng</translation>
    </message>
    <message>
        <source>出勤紀錄</source>
        <translation>Bảng chấm công</translation>
    </message>
    <message>
        <source>列印日期 %1</source>
        <translation>Ngày in %1</translation>
    </message>
    <message>
        <source>員工編號 %1&#x3000;姓名 %2</source>
        <translation>Mã NV %1   Họ tên %2</translation>
    </message>
    <message>
        <source>%1 至 %2 的打卡紀錄</source>
        <translation>Chấm công từ %1 đến %2</translation>
    </message>
    <message>
        <source>本月加班 %1 小時（上限 %2 小時）</source>
        <translation>Tăng ca tháng này: %1 giờ (tối đa %2 giờ)</translation>
    </message>
    <message>
        <source>上月加班 %1 小時（上限 %2 小時）</source>
        <translation>Tăng ca tháng trước: %1 giờ (tối đa %2 giờ)</translation>
    </message>
    <message numerus="yes">
        <source>，另有 %n 筆時數無法讀取</source>
        <translation>
            <numerusform>; %n giá trị giờ không đọc được</numerusform>
        </translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Ngày</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Vào ca</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>Ra ca</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Vào tăng ca</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>Ra tăng ca</translation>
    </message>
    <message>
        <source>加班時數</source>
        <translation>Giờ tăng ca</translation>
    </message>
</context>
</TS>
