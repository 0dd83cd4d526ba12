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
</context>
</TS>
