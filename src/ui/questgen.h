#pragma once

#include "definition.h"
#include "lookups.h"
#include "settings.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TSpinEdit;
class TStringGrid;
class TPreviewForm;
struct QuestFinding;
class TmySQLClient;

// The main window: the quest lives in its controls. It holds the settings and the database
// connection that every lookup uses, and reads the settings file again each time it becomes
// the program's active window after another window of the program.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The quest as the controls show it: data rows only, the grids' entry rows left out.
    TQuestDefinition questDefinition() const;

    TSettings& settings() { return m_settings; }
    void setSettings(const TSettings& settings) { m_settings = settings; }

    // The separator "&Compile && save Quest" reads drop rates with; the locale's by default.
    void setDecimalSeparator(QChar separator) { m_decimalSeparator = separator; }

    // Drafts: the quest in the window to and from a JSON file. Errors are shown; false then.
    bool loadDraft(const QString& path);
    bool saveDraft(const QString& path);

    // Decides whether the program's newly active window brings this one back (see FormActivate).
    void programWindowActivated(QWidget* window);

    // The preview window once it has been opened, else nullptr.
    TPreviewForm* previewForm() const { return m_preview; }

    // Controls, by the names the other windows reach them by.
    QLineEdit* LabeledEdit1;
    QLineEdit* LabeledEdit2;
    QLabel* LabeledEdit1Label;
    QLabel* LabeledEdit2Label;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TSpinEdit* SpinEdit1;
    TSpinEdit* SpinEdit2;
    TSpinEdit* SpinEdit3;
    TSpinEdit* SpinEdit4;
    TSpinEdit* SpinEdit5;
    TSpinEdit* SpinEdit6;
    TSpinEdit* SpinEdit7;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    QGroupBox* GroupBox4;
    QListWidget* ListBox1;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QLineEdit* Edit5;
    QLineEdit* Edit6;
    QLineEdit* Edit7;
    QLineEdit* Edit8;
    TStringGrid* StringGrid1;
    TStringGrid* StringGrid2;
    TStringGrid* StringGrid3;
    QComboBox* ComboBox4;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button7;
    QPushButton* Button8;
    QPushButton* Button9;
    QPushButton* Button10;
    QPushButton* Button11;
    QPushButton* Button12;
    QPushButton* Button13;
    QPushButton* Button14;
    QPushButton* Button15;
    QPushButton* Button16;
    QPushButton* Button17;
    QPushButton* Button18;
    QPushButton* Button19;
    QPushButton* Button20;
    QPushButton* Button21;
    QPushButton* Button22;
    QPushButton* Button23;
    TmySQLClient* mySQLClient1;

public slots:
    void FormActivate();

    void Button3Click();
    void Button10Click();
    void Button11Click();
    void Button12Click();

    // Lookups.
    void Button1Click();
    void Button2Click();
    void Button13Click();
    void Button14Click();
    void Button21Click();
    void Button22Click();
    void Button23Click();

    // Drop table.
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void StringGrid1Click();
    // Reward table.
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void StringGrid2Click();
    // NPC starter list.
    void Button15Click();
    void Button16Click();
    void Button17Click();
    void ListBox1Click();
    // NPC exchange table.
    void Button18Click();
    void Button19Click();
    void Button20Click();
    void StringGrid3Click();

    void mySQLClient1Connect(QObject* sender);
    void mySQLClient1ConnectError(QObject* sender, const QString& msg);

    void openDraftClick();
    void saveDraftClick();
    // The live script preview: created on first use, then shown and kept up to date.
    void previewClick();

signals:
    // The window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void writeGridHeadings();
    void appendQuestItemChoice(const QString& item);
    void selectFirstQuestItemChoice();
    void resetDropInputs();
    void resetRewardInputs();
    void resetExchangeInputs();
    void writeDropRow(int row);
    void writeRewardRow(int row);
    void writeExchangeRow(int row);
    void removeSelectedRow(TStringGrid* grid);
    void showDefinition(const TQuestDefinition& quest);
    void startLookup(Lookup lookup);
    void watchQuestChanges();
    void updatePreview();
    void showFinding(const QuestFinding& finding);

    TSettings m_settings;
    QChar m_decimalSeparator;
    bool m_activatedOnce = false;
    bool m_updatingList = false;
    QPointer<QWidget> m_lastActiveWindow;
    QAction* m_openDraftAction;
    QAction* m_saveDraftAction;
    QAction* m_previewAction;
    TPreviewForm* m_preview = nullptr;
    QTimer m_previewTimer;
    std::unique_ptr<Lookups> m_lookups;
};

// The program's main window while it exists, as the other windows reach it.
extern TForm1* Form1;
