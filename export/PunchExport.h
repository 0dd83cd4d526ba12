#pragma once

#include "ExportProgress.h"
#include "FileUploader.h"
#include "TransferSettings.h"
#include "XlsWorkbookWriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class RecordQuery;

// How often a failed upload is tried again, and how long to wait before each new try.
struct UploadRetries {
    int count = 0;
    std::chrono::seconds pause{0};
};

// Told of each failed try of an upload before the pause that follows it: the try's number from
// 1, and why.
using FailedUploadTry = std::function<void(int attempt, const UploadError& error)>;

// One export of the listed punches, the same steps for the export screen and for
// punchclock-export: the punches staged into ptemp, the workbook of the staged rows written to
// the export's file and, for the day's file, that file uploaded as
// unit + "-卡鐘" + yyyymmdd + ".xls" into "./" + directory + "/" on the server of the settings.
//
// The local clock is read once, when the export is made. That day names the day's file and the
// name it is stored under on the server, so that an upload begun just before midnight sends the
// file it wrote, under that file's own day.
class PunchExport {
public:
    enum class File {
        Workbook, // temp/卡鐘匯檔.xls: the file of "匯出Excel"
        DayFile,  // temp/yyyymmdd卡鐘.xls: the day's file, which "上傳檔案" writes and sends
    };

    // What the user is told of the upload, whatever the cause of a failure.
    static inline const QString uploadSucceededText = QStringLiteral("上傳成功");
    static inline const QString uploadFailedText = QStringLiteral("傳輸失敗");

    // The export of the punches listed in `search` through the staging query `staging` (the
    // fields of ptemp), both kept by the caller while the export lasts.
    PunchExport(RecordQuery& search, RecordQuery& staging, File file);

    // The day of the export, as the local clock gave it when the export was made.
    const QDateTime& day() const { return day_; }
    // Where save() writes and what upload() sends: the file's own path under temp/ (a folder
    // the export expects and never creates) until another is set.
    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // unit + "-卡鐘" + yyyymmdd + ".xls" of the export's day.
    QString remoteName(const QString& unit) const;

    // Replaces the export rows of ptemp by the listed punches, with the punch codes of `kind`;
    // see ExportStaging::stage, whose errors it throws.
    void stage(const QString& kind, const ExportProgress& progress = {}) const;
    // The workbook of the staged rows under `header`; see ExportStaging::stagedWorkbook. The
    // staged rows are read again when it is saved.
    XlsWorkbook workbook(const QStringList& header, const ExportProgress& progress = {}) const;
    // Writes the workbook at path(), which changes only when the whole workbook is written.
    // Throws XlsWriteError, also when the file cannot be written.
    void save(XlsWorkbook workbook) const;
    // Sends the file at path() under remoteName(settings.unit). A failed try is tried again as
    // `retries` says; throws the UploadError of the last try when none stored the file in full.
    void upload(FileUploader& uploader, const TransferSettings& settings, const UploadRetries& retries = {},
                const FailedUploadTry& failedTry = {}) const;

private:
    RecordQuery& search_;
    RecordQuery& staging_;
    QDateTime day_;
    QString path_;
};
