#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// What players read: the words of the three pages and of the four answers the script returns.
// Each holds the words alone; Orvane writes the HTML around them and the start page's agree
// link, so no text can reach the link's action. The defaults are the words every quest had
// before they could be changed, so an untouched quest writes the same package as then.
struct TQuestTexts {
    QString StartPage = QStringLiteral("Do you agree to start this Quest");
    QString AgreeLabel = QStringLiteral("Yes!");
    QString StartedPage = QStringLiteral("Quest has been started");
    QString CompletedPage = QStringLiteral("You have completed the quest");
    QString LevelTooLow = QStringLiteral("Sorry, your level is too low for this quest");
    QString Initialized = QStringLiteral("Quest initialized");
    QString Reward = QStringLiteral("You've got all items, here is your reward");
    QString NotEnough = QStringLiteral("You don't have enough item, continue your quest");
    bool operator==(const TQuestTexts&) const = default;
};

// Each text once: the key a draft keeps it under, the label the texts window and undo steps name
// it by, the window's field (by object name), and whether it is a page (many lines, HTML).
struct QuestText {
    const char* key;
    const char* label;
    const char* control;
    bool page;
    QString TQuestTexts::*text;
};

// clang-format off
inline constexpr QuestText kQuestTexts[] = {
//   key              label                 control               page   text
    {"startPage",     "Start page",         "startPageEdit",      true,  &TQuestTexts::StartPage},
    {"agreeLabel",    "Agree link",         "agreeLabelEdit",     false, &TQuestTexts::AgreeLabel},
    {"startedPage",   "Started page",       "startedPageEdit",    true,  &TQuestTexts::StartedPage},
    {"completedPage", "Completed page",     "completedPageEdit",  true,  &TQuestTexts::CompletedPage},
    {"levelTooLow",   "Level too low",      "levelTooLowEdit",    false, &TQuestTexts::LevelTooLow},
    {"initialized",   "Quest started",      "initializedEdit",    false, &TQuestTexts::Initialized},
    {"reward",        "Reward given",       "rewardEdit",         false, &TQuestTexts::Reward},
    {"notEnough",     "Items missing",      "notEnoughEdit",      false, &TQuestTexts::NotEnough},
};
// clang-format on

// A text as a page holds it: as written, every line break (LF, CR LF or CR) as CR LF, and each
// character outside ASCII as an HTML numeric character reference ("&#233;"), so the page reads
// the same whatever encoding the server reads it in. A lone surrogate is no character: U+FFFD.
QByteArray pageTextBytes(QStringView text);
// Its inverse: CR LF, LF and CR as a line break, bytes outside ASCII read as UTF-8, and each
// reference pageTextBytes writes as its character. Any bytes give a text; only bytes that
// pageTextBytes writes give that text back exactly.
QString pageTextFromBytes(QByteArrayView bytes);

// A text as the inside of a Python string literal in double quotes: "\" and the quote escaped,
// line breaks and other control characters as escapes, characters outside ASCII as
// pageTextBytes writes them (the text is HTML to the game client). No text can end the literal.
QByteArray scriptTextLiteral(QStringView text);
// Its inverse; none for an escape scriptTextLiteral never writes, or an unescaped quote.
std::optional<QString> scriptTextFromLiteral(QByteArrayView literal);
