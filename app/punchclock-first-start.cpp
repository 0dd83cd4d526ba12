// punchclock-first-start: the window of a working directory's first start, which the launcher
// runs there when it holds neither link.txt nor database/basedb.mdb. Exit status 0 when it made
// a database or link.txt (the launcher then starts the punch clock), 1 when the user left
// without.
#include "ChineseFont.h"
#include "TfrmFirstStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    addChineseFontFallbacks();

    TfrmFirstStart window;
    window.show();
    app.exec();
    return window.made() ? 0 : 1;
}
