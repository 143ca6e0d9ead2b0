/*
 * Answers a request for a path either through an installed handler or, while none is set, through
 * a modal Qt dialog; setHandler and ask share one process-wide handler slot.
 */
#include "ui/filedialogs.h"

#include <QFileDialog>

namespace {

FileDialogs::Handler& installedHandler()
{
    // Starts empty, so ask shows real dialogs until setHandler fills it.
    static FileDialogs::Handler handler;
    return handler;
}

QString showDialog(const FileDialogs::Request& request)
{
    QFileDialog dialog(request.parent, request.caption, request.path, request.filter);
    const bool save = request.mode == FileDialogs::Request::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.mode == FileDialogs::Request::Mode::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    } else {
        // Saving must accept a name that does not exist yet; opening must not.
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    }
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

namespace FileDialogs {

Handler setHandler(Handler handler)
{
    // The caller can pass the returned handler back in to undo the swap.
    return std::exchange(installedHandler(), std::move(handler));
}

QString ask(const Request& request)
{
    const Handler& handler = installedHandler();
    return handler ? handler(request) : showDialog(request);
}

} // namespace FileDialogs
