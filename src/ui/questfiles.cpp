/*
 * Opens, saves and replaces the quest in the main window, and decides whether it has unsaved
 * changes. Opening reads the file or package first, then shows the quest and sets its path as one
 * undo step, and last takes a snapshot of the controls through questSaved; saving writes the file,
 * sets the path and takes the same snapshot. The quest counts as modified when the controls differ
 * from the snapshot stored under the owner's current draft path. Recent files, the draft folder
 * and recovery depend on the state folder, which setStateFolder puts in place.
 */
#include "ui/questfiles.h"

#include "base/errors.h"
#include "base/messages.h"
#include "db/mysqlclient.h"
#include "gamedata/packageimport.h"
#include "quest/draft.h"
#include "ui/filedialogs.h"
#include "ui/questundo.h"
#include "ui/questwatch.h"
#include "ui/waitline.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <utility>

namespace {

const QString DraftFilter = QStringLiteral("Quest drafts (*.json);;All files (*)");

} // namespace

QuestFiles::QuestFiles(const QuestControls& controls, QuestUndo& undo, QuestWatch& watch, const TSettings& settings,
                       TmySQLClient& client, WaitLine& wait, TQuestDefinition empty, QObject* parent)
    : QObject(parent), m_controls(controls), m_undo(undo), m_watch(watch), m_settings(settings), m_client(client),
      m_wait(wait), m_emptyQuest(std::move(empty))
{
    // With no draft path yet, the lookup in isQuestModified finds this entry, so an untouched
    // fresh window is not modified.
    m_saved.insert(QString(), m_emptyQuest);
}

bool QuestFiles::mayLeaveQuest()
{
    m_undo.commitFieldEdits();
    if (!isQuestModified())
        return true;
    const QString draftPath = m_controls.owner->draftPath();
    const QString name = draftPath.isEmpty() ? QStringLiteral("the quest") : QFileInfo(draftPath).fileName();
    switch (Messages::askSave(QStringLiteral("Save the changes to %1 before closing?").arg(name),
                              QStringLiteral("Orvane"))) {
    case Messages::SaveAnswer::Save:
        save();
        // save() returns nothing, so the outcome is read from the quest: a cancelled file dialog
        // or a failed write leaves it modified, and the window stays open.
        return !isQuestModified();
    case Messages::SaveAnswer::Discard:
        return true;
    case Messages::SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool QuestFiles::isQuestModified() const
{
    const auto saved = m_saved.constFind(m_controls.owner->draftPath());
    // A path without a snapshot counts as modified.
    return saved == m_saved.cend() || readQuest(m_controls) != *saved;
}

void QuestFiles::updateModified()
{
    m_controls.window->setWindowModified(isQuestModified());
}

// Call it once the quest is shown and the owner holds this same path: the snapshot is looked up by
// draftPath(), so the key must be that exact string. Only the recent list gets the absolute form.
void QuestFiles::questSaved(const QString& path)
{
    // What the window shows, read back: the rates as the window's separator writes them.
    m_saved.insert(path, readQuest(m_controls));
    updateModified();
    rememberRecent(path);
}

void QuestFiles::rememberRecent(const QString& path)
{
    m_state.addRecentFile(QFileInfo(path).absoluteFilePath());
    emit recentFilesChanged(m_state.recentFiles());
}

void QuestFiles::openRecent(const QString& path)
{
    // A path that no longer exists is not a folder and so goes to loadDraft.
    if (QFileInfo(path).isDir())
        loadPackage(path);
    else
        loadDraft(path);
}

void QuestFiles::replaceQuest(const QString& text, const TQuestDefinition& quest, const QString& path)
{
    // The lambda captures by reference, so it must run before record returns; loadDraft and
    // loadPackage also read the controls back right afterwards. The path is set after the quest is
    // shown, because setting it compares the controls with that path's snapshot.
    m_undo.record(
        text,
        [&] {
            showQuest(m_controls, quest);
            m_controls.owner->setDraftPath(path);
        },
        QuestUndo::Scope::WholeQuest);
}

bool QuestFiles::loadDraft(const QString& path)
{
    TQuestDefinition quest;
    try {
        quest = loadDraftFile(path, m_controls.owner->decimalSeparator());
    } catch (const OrvaneError& e) { // DraftError and the errors of reading the file
        Messages::error(e.text());
        return false;
    }
    // Reached only after the file was read, so a failed read leaves the shown quest and its path
    // alone.
    replaceQuest(QStringLiteral("Open draft ") + QFileInfo(path).fileName(), quest, path);
    m_state.setDraftFolder(QFileInfo(path).absolutePath());
    questSaved(path);
    return true;
}

bool QuestFiles::saveDraft(const QString& path)
{
    const TQuestDefinition quest = readQuest(m_controls);
    if (!Messages::guarded([&] { saveDraftFile(path, quest, m_controls.owner->decimalSeparator()); }))
        return false;
    // Set before questSaved, whose check for changes looks up the snapshot by the owner's path.
    m_controls.owner->setDraftPath(path);
    m_state.setDraftFolder(QFileInfo(path).absolutePath());
    questSaved(path);
    return true;
}

void QuestFiles::setDecimalSeparator(QChar separator)
{
    if (m_recovery)
        m_recovery->setDecimalSeparator(separator);
}

QString QuestFiles::draftFolder() const
{
    const QString remembered = m_state.draftFolder();
    // A remembered folder that has since been removed gives way to the home folder.
    return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
}

void QuestFiles::openDraft()
{
    using FileDialogs::Request;
    const QString path = FileDialogs::ask({Request::Mode::Open, m_controls.window, QStringLiteral("Open draft"),
                                           draftFolder(), DraftFilter, QStringLiteral("json")});
    if (!path.isEmpty())
        loadDraft(path);
}

void QuestFiles::openPackage()
{
    using FileDialogs::Request;
    const QString start = QFileInfo(m_settings.path).isDir() ? m_settings.path : QDir::homePath();
    const QString folder = FileDialogs::ask(
        {Request::Mode::Folder, m_controls.window, QStringLiteral("Open quest package"), start, {}, {}});
    if (!folder.isEmpty())
        loadPackage(folder);
}

bool QuestFiles::loadPackage(const QString& folder)
{
    // Drops a final slash: from "quests/wolf/" fileName() would be empty, and the undo step would
    // lack its name.
    const QString path = QDir::cleanPath(folder);
    ReadQuest read;
    try {
        read = openQuestPackage(path, m_controls.owner->decimalSeparator());
    } catch (const PackageError& e) {
        Messages::error(e.text());
        return false;
    }
    // As a lookup does: a connection the server closed is opened again, and a failure is told.
    if (!m_settings.hostname.isEmpty() && !m_client.Connected())
        m_client.Connect();
    m_wait.setWaitingFor(QStringLiteral("Reading the quest's names from the game database\u2026"));
    // Busy is tested before Connected, since a connected client may still be serving another
    // request. Each branch yields a naming, so the package opens without the database too.
    const PackageNaming naming =
        m_client.Busy() ? withoutGameDatabase(read, QStringLiteral("the game database was busy with another request"))
        : m_client.Connected() ? nameFromGameDatabase(read, m_client)
                               : withoutGameDatabase(read, QStringLiteral("no connection to the game database"));
    m_wait.setWaitingFor(QString());
    replaceQuest(QStringLiteral("Open quest package ") + QFileInfo(path).fileName(), read.quest, path);
    // Modified from here on is modified from the package as opened; saving asks for a draft's name.
    questSaved(path);
    QStringList told = read.notes;
    // With 3 of 5 entries named the report is added; with 5 of 5, no failures and no notes, no
    // message appears.
    if (naming.report.named < naming.report.entries || !naming.failures.isEmpty())
        told.append(namingText(naming));
    if (!told.isEmpty())
        Messages::show(told.join(QLatin1Char('\n')), QStringLiteral("Open quest package"));
    return true;
}

void QuestFiles::save()
{
    // A quest package is no draft: its folder is not written over with one.
    const QString draftPath = m_controls.owner->draftPath();
    // A draft whose file was deleted still takes the first branch and is written to its old path.
    if (!draftPath.isEmpty() && !QFileInfo(draftPath).isDir())
        saveDraft(draftPath);
    else
        saveAs();
}

bool QuestFiles::saveAs()
{
    using FileDialogs::Request;
    // The quest's name as the file's name; a name holding a slash must not point into another folder.
    QString name = readQuest(m_controls).Name.trimmed().replace(QLatin1Char('/'), QLatin1Char('_'));
    if (!name.isEmpty())
        name += QStringLiteral(".json");
    QString path = FileDialogs::ask({Request::Mode::Save, m_controls.window, QStringLiteral("Save draft"),
                                     QDir(draftFolder()).filePath(name), DraftFilter, QStringLiteral("json")});
    if (path.isEmpty())
        return false;
    // "Open draft…" lists *.json, so a draft saved without an extension would not show there.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    return saveDraft(path);
}

void QuestFiles::newQuest()
{
    // No questSaved is needed: the empty path has had its snapshot since construction.
    replaceQuest(QStringLiteral("New quest"), m_emptyQuest, QString());
}

void QuestFiles::setStateFolder(const QString& folder)
{
    m_state = StateFolder::usable(folder);
    // Deleting the old object also ends its connection to the watch, so a second call does not
    // leave two drafts scheduled.
    delete m_recovery;
    // It keeps the quest the watch read last: the window is closed only after what was typed is read.
    m_recovery = new RecoveryDraft(
        m_state, m_emptyQuest, [this] { return m_watch.current()->quest(); }, this);
    m_recovery->setDecimalSeparator(m_controls.owner->decimalSeparator());
    // Comes before the watch is connected below, so no check can schedule a write of this run's
    // quest ahead of it.
    m_recovery->keepPreviousRun();
    emit previousQuestFound(m_recovery->previousQuest().has_value());
    connect(&m_watch, &QuestWatch::checked, m_recovery,
            [recovery = m_recovery](const std::shared_ptr<const QuestSnapshot>&, bool questChanged) {
                if (questChanged)
                    recovery->schedule();
            });
    emit recentFilesChanged(m_state.recentFiles());
    // restoreGeometry keeps the window on a screen that has become smaller since.
    const QByteArray geometry = m_state.windowGeometry();
    if (!geometry.isEmpty())
        m_controls.window->restoreGeometry(geometry);
}

void QuestFiles::keepForRecovery()
{
    if (!m_recovery)
        return;
    // The recovery draft takes its quest from the watch's current snapshot, so pending changes
    // must be read before writeNow.
    m_watch.refreshPending();
    m_recovery->writeNow();
}

void QuestFiles::reopenLastQuest()
{
    const std::optional<TQuestDefinition> quest = m_recovery ? m_recovery->previousQuest() : std::nullopt;
    if (!quest)
        return;
    // Without a path the quest is compared with the empty one, so it normally shows as modified,
    // and saving asks for a name.
    replaceQuest(QStringLiteral("Reopen last quest"), *quest, QString());
}
