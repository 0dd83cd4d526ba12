<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>EmployeeIdentification</name>
    <message>
        <source>請選擇輸入卡號！</source>
        <translation>Please enter your card number.</translation>
    </message>
    <message>
        <source>請選擇員工編號！</source>
        <translation>Please choose your employee number.</translation>
    </message>
    <message>
        <source>卡號有誤！請重新輸入刷卡卡號！</source>
        <translation>Wrong card number!
Please enter your card number again.</translation>
    </message>
</context>
<context>
    <name>PunchRecorder</name>
    <message>
        <source>上班時間：</source>
        <translation>Work started: </translation>
    </message>
    <message>
        <source>下班時間：</source>
        <translation>Work ended: </translation>
    </message>
    <message>
        <source>加班上班時間：</source>
        <translation>OT started: </translation>
    </message>
    <message>
        <source>加班下班時間：</source>
        <translation>OT ended: </translation>
    </message>
</context>
<context>
    <name>TClock2</name>
    <message>
        <source>員工差勤打卡</source>
        <translation>Employee Time Clock</translation>
    </message>
    <message>
        <source>請選擇員工編號</source>
        <translation>Employee No.</translation>
    </message>
    <message>
        <source>請輸入卡號</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>今天日期</source>
        <translation>Today&apos;s date</translation>
    </message>
    <message>
        <source>現在時間</source>
        <translation>Time now</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Start work</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>End work</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Start OT</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>End OT</translation>
    </message>
    <message>
        <source>已記錄於本機，資料庫恢復後補登</source>
        <translation>Your punch is saved on this machine.
It will be recorded once the database is up.</translation>
    </message>
    <message>
        <source>打卡記錄無法寫入本機日誌：</source>
        <translation>The punch could not be written
to this machine&apos;s log: </translation>
    </message>
    <message>
        <source>查詢紀錄</source>
        <translation>My punches</translation>
    </message>
</context>
<context>
    <name>TClockRecord</name>
    <message>
        <source>查詢紀錄</source>
        <translation>My punches</translation>
    </message>
    <message>
        <source>列印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>關閉</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>出勤紀錄</source>
        <translation>Attendance record</translation>
    </message>
    <message>
        <source>列印日期 %1</source>
        <translation>Printed on %1</translation>
    </message>
    <message>
        <source>員工編號 %1&#x3000;姓名 %2</source>
        <translation>Employee no. %1   Name %2</translation>
    </message>
    <message>
        <source>%1 至 %2 的打卡紀錄</source>
        <translation>Punches from %1 to %2</translation>
    </message>
    <message>
        <source>本月加班 %1 小時（上限 %2 小時）</source>
        <translation>Overtime this month: %1 h (limit %2 h)</translation>
    </message>
    <message>
        <source>上月加班 %1 小時（上限 %2 小時）</source>
        <translation>Overtime last month: %1 h (limit %2 h)</translation>
    </message>
    <message numerus="yes">
        <source>，另有 %n 筆時數無法讀取</source>
        <translation>
            <numerusform>; %n hour value could not be read</numerusform>
            <numerusform>; %n hour values could not be read</numerusform>
        </translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Start work</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>End work</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Start OT</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>End OT</translation>
    </message>
    <message>
        <source>加班時數</source>
        <translation>OT hours</translation>
    </message>
</context>
</TS>
