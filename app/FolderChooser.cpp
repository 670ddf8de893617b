/*
 * Asks for a folder in a modal dialog and passes the answer through a check of what stands at that
 * path, so that a caller has just the outcome to go by.
 */
#include "app/FolderChooser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPointer>

#include <sys/stat.h>

namespace qv {

ChosenFolder checkChosenFolder(const QString& answer) {
    if (answer.isEmpty())
        return ChosenFolder::cancelled();
    const QByteArray bytes = QFile::encodeName(answer);
    ChosenFolder result;
    result.path = bytes.toStdString();
    struct stat st {};
    // A relative name is refused, as stat would resolve it against the process's working
    // directory. stat follows links, so a link to a folder passes and a dangling one fails.
    if (bytes.startsWith('/') && ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        result.outcome = ChosenFolder::Outcome::chosen;
        return result;
    }
    result.outcome = ChosenFolder::Outcome::unusable;
    result.message = QCoreApplication::translate(
        "FolderChooser", "This is not a folder that can be reached by its name here. Choose "
                         "another destination.");
    return result;
}

FolderChooser makeDialogFolderChooser(QWidget* parent) {
    // The returned function may outlive the parent widget; the pointer is then null and the dialog
    // opens without a parent.
    QPointer<QWidget> owner(parent);
    return [owner](const FolderRequest& request) {
        QFileDialog dialog(owner);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
        if (!request.message.isEmpty())
            dialog.setWindowTitle(request.message);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return ChosenFolder::cancelled();
        return checkChosenFolder(dialog.selectedFiles().constFirst());
    };
}

} // namespace qv
