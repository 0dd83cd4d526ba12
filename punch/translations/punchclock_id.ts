<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="id" sourcelanguage="zh_TW">
<context>
    <name>EmployeeIdentification</name>
    <message>
        <source>請選擇輸入卡號！</source>
        <translation>Silakan masukkan nomor kartu Anda.</translation>
    </message>
    <message>
        <source>請選擇員工編號！</source>
        <translation>Silakan pilih nomor karyawan Anda.</translation>
    </message>
    <message>
        <source>卡號有誤！請重新輸入刷卡卡號！</source>
        <translation>Nomor kartu salah!
Silakan masukkan nomor kartu lagi.</translation>
    </message>
</context>
<context>
    <name>PunchRecorder</name>
    <message>
        <source>上班時間：</source>
        <translation>Masuk: </translation>
    </message>
    <message>
        <source>下班時間：</source>
        <translation>Pulang: </translation>
    </message>
    <message>
        <source>加班上班時間：</source>
        <translation>Mulai lembur: </translation>
    </message>
    <message>
        <source>加班下班時間：</source>
        <translation>Selesai lembur: </translation>
    </message>
</context>
<context>
    <name>TClock2</name>
    <message>
        <source>員工差勤打卡</source>
        <translation>Absensi Karyawan</translation>
    </message>
    <message>
        <source>請選擇員工編號</source>
        <translation>Nomor karyawan</translation>
    </message>
    <message>
        <source>請輸入卡號</source>
        <translation>Nomor kartu</translation>
    </message>
    <message>
        <source>今天日期</source>
        <translation>Tanggal hari ini</translation>
    </message>
    <message>
        <source>現在時間</source>
        <translation>Jam sekarang</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Masuk</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>Pulang</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Mulai lembur</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>Akhiri lembur</translation>
    </message>
    <message>
        <source>已記錄於本機，資料庫恢復後補登</source>
        <translation>Absen Anda tersimpan di mesin ini.
Akan dicatat setelah database pulih.</translation>
    </message>
    <message>
        <source>打卡記錄無法寫入本機日誌：</source>
        <translation>Absen tidak dapat ditulis ke log mesin ini: </translation>
    </message>
    <message>
        <source>查詢紀錄</source>
        <translation>Lihat absen</translation>
    </message>
</context>
<context>
    <name>TClockRecord</name>
    <message>
        <source>查詢紀錄</source>
        <translation>Riwayat absen</translation>
    </message>
    <message>
        <source>列印</source>
        <translation>Cetak</translation>
    </message>
    <message>
        <source>關閉</source>
        <translation>Tutup</translation>
    </message>
    <message>
        <source>出勤紀錄</source>
        <translation>Catatan kehadiran</translation>
    </message>
    <message>
        <source>列印日期 %1</source>
        <translation>Dicetak %1</translation>
    </message>
    <message>
        <source>員工編號 %1&#x3000;姓名 %2</source>
        <translation>No. karyawan %1   Nama %2</translation>
    </message>
    <message>
        <source>%1 至 %2 的打卡紀錄</source>
        <translation>Absen %1 s.d. %2</translation>
    </message>
    <message>
        <source>本月加班 %1 小時（上限 %2 小時）</source>
        <translation>Lembur bulan ini: %1 jam (batas %2 jam)</translation>
    </message>
    <message>
        <source>上月加班 %1 小時（上限 %2 小時）</source>
        <translation>Lembur bulan lalu: %1 jam (batas %2 jam)</translation>
    </message>
    <message numerus="yes">
        <source>，另有 %n 筆時數無法讀取</source>
        <translation>
            <numerusform>; %n nilai jam tidak terbaca</numerusform>
        </translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Tanggal</translation>
    </message>
    <message>
        <source>上班</source>
        <translation>Masuk</translation>
    </message>
    <message>
        <source>下班</source>
        <translation>Pulang</translation>
    </message>
    <message>
        <source>加班上班</source>
        <translation>Mulai lembur</translation>
    </message>
    <message>
        <source>加班下班</source>
        <translation>Akhiri lembur</translation>
    </message>
    <message>
        <source>加班時數</source>
        <translation>Jam lembur</translation>
    </message>
</context>
</TS>
