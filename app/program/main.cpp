/*
 * Runs the application object with the program's own view factory.
 */
#include "app/program/downloader_app.h"
#include "app/program/view_factory.h"

int main(int argc, char** argv) {
    tollaven::CDownloaderApp application(tollaven::MakeProgramView);
    return application.Run(argc, argv);
}
