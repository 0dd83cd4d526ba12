/*
 * Runs one export of the listed punches. The steps are staging into ptemp, building the workbook
 * from the staged rows, saving it at path(), and uploading that file with retries. Callers run the
 * steps in that order.
 */
#include "PunchExport.h"

#include "ExportPaths.h"
#include "ExportStaging.h"
#include "LocalClock.h"
#include "TransferRequest.h"
#include "WorkbookFile.h"

#include <thread>

PunchExport::PunchExport(RecordQuery& search, RecordQuery& staging, File file)
    : search_(search)
    , staging_(staging)
    , day_(LocalClock::now())
    , path_(file == File::DayFile ? ExportPaths::datedWorkbookPath(day_) : ExportPaths::workbookPath())
{
}

QString PunchExport::remoteName(const QString& unit) const
{
    return ExportPaths::remoteName(unit, day_);
}

void PunchExport::stage(const QString& kind, const ExportProgress& progress) const
{
    ExportStaging::stage(search_, staging_, kind, progress);
}

XlsWorkbook PunchExport::workbook(const QStringList& header, const ExportProgress& progress) const
{
    return ExportStaging::stagedWorkbook(staging_, header, progress);
}

void PunchExport::save(XlsWorkbook workbook) const
{
    saveWorkbook(path_, std::move(workbook));
}

void PunchExport::upload(FileUploader& uploader, const TransferSettings& settings, const UploadRetries& retries,
                         const FailedUploadTry& failedTry) const
{
    // A name that cannot go to the server in Big5 fails the transfer like any other cause.
    const UploadRequest request = transferRequest(settings, path_, remoteName(settings.unit));
    // A count of 2 allows three tries. Tries 1 and 2 report their failure and pause, and a third
    // failure is rethrown without a report.
    for (int attempt = 1;; ++attempt) {
        try {
            uploader.upload(request);
            return;
        } catch (const UploadError& error) {
            if (attempt > retries.count)
                throw;
            if (failedTry)
                failedTry(attempt, error);
            std::this_thread::sleep_for(retries.pause);
        }
    }
}
