<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="th" sourcelanguage="zh_TW">
<context>
    <name>EmployeeIdentification</name>
    <message>
        <source>請選擇輸入卡號！</source>
        <translation>กรุณาใส่หมายเลขบัตรของคุณ</translation>
    </message>
    <message>
        <source>請選擇員工編號！</source>
        <translation>กรุณาเลือกรหัสพนักงานของคุณ</translation>
    </message>
    <message>
        <source>卡號有誤！請重新輸入刷卡卡號！</source>
        <translation>หมายเลขบัตรไม่ถูกต้อง
กรุณาใส่หมายเลขบัตรอีกครั้ง</translation>
    </message>
</context>
<context>
    <name>PunchRecorder</name>
    <message>
        <source>上班時間：</source>
        <translation>เวลาเข้างาน: </translation>
    </message>
    <message>
        <source>下班時間：</source>
        <translation>เวลาเลิกงาน: </translation>
    </message>
    <message>
        <source>加班上班時間：</source>
        <translation>เวลาเริ่มโอที: </translation>
    </message>
    <message>
        <source>加班下班時間：</source>
        <translation>เวลาเลิกโอที: </translation>
    </message>
</context>
<context>
    <name>TClock2</name>
    <message>
        <source>員工差勤打卡</source>
        <translation>ลงเวลาทำงานพนักงาน</translation>
    </message>
    <message>
        <source>請選擇員工編號</source>
        <translation>รหัสพนักงาน</translation>
    </message>
    <message>
        <source>請輸入卡號</source>
        <translation>หมายเลขบัตร</translation>
    </message>
    <message>
        <source>今天日期</source>
        <translation>วันที่ปัจจุบัน</translation>
    </message>
    <message>
        <source>現在時間</source>
        <translation>เวลาปัจจุบัน</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>เข้างาน</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>เลิกงาน</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>เริ่มโอที</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>เลิกโอที</translation>
    </message>
    <message>
        <source>已記錄於本機，資料庫恢復後補登</source>
        <translation>บันทึกการลงเวลาไว้ในเครื่องนี้แล้ว
จะส่งเข้าระบบเมื่อฐานข้อมูลกลับมาใช้งานได้</translation>
    </message>
    <message>
        <source>打卡記錄無法寫入本機日誌：</source>
        <translation>เขียนการลงเวลาลงในบันทึกของเครื่องนี้ไม่ได้: </translation>
    </message>
    <message>
        <source>查詢紀錄</source>
        <translation>ดูประวัติลงเวลา</translation>
    </message>
</context>
<context>
    <name>TClockRecord</name>
    <message>
        <source>查詢紀錄</source>
        <translation>ประวัติการลงเวลา</translation>
    </message>
    <message>
        <source>列印</source>
        <translation>พิมพ์</translation>
    </message>
    <message>
        <source>關閉</source>
        <translation>ปิด</translation>
    </message>
    <message>
        <source>出勤紀錄</source>
        <translation>บันทึกการเข้างาน</translation>
    </message>
    <message>
        <source>列印日期 %1</source>
        <translation>พิมพ์เมื่อ %1</translation>
    </message>
    <message>
        <source>員工編號 %1&#x3000;姓名 %2</source>
        <translation>รหัสพนักงาน %1   ชื่อ %2</translation>
    </message>
    <message>
        <source>%1 至 %2 的打卡紀錄</source>
        <translation>การลงเวลา %1 ถึง %2</translation>
    </message>
    <message>
        <source>本月加班 %1 小時（上限 %2 小時）</source>
        <translation>ล่วงเวลาเดือนนี้ %1 ชม. (สูงสุด %2 ชม.)</translation>
    </message>
    <message>
        <source>上月加班 %1 小時（上限 %2 小時）</source>
        <translation>ล่วงเวลาเดือนที่แล้ว %1 ชม. (สูงสุด %2 ชม.)</translation>
    </message>
    <message numerus="yes">
        <source>，另有 %n 筆時數無法讀取</source>
        <translation>
            <numerusform>; อ่านค่าชั่วโมงไม่ได้ %n รายการ</numerusform>
        </translation>
    </message>
    <message>
        <source>日期</source>
        <translation>วันที่</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>เข้างาน</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>เลิกงาน</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>เริ่มโอที</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>เลิกโอที</translation>
    </message>
    <message>
        <source>加班時數</source>
        <translation>ชม. โอที</translation>
    </message>
</context>
</TS>
