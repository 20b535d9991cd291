// frmAssembler: the assembler's window. A strip of commands and options on top (Open, Assemble,
// Save, Stop; which output to view and how to save it; the "Z80", "180" and "List All Passes"
// boxes; the statistics), the path of the source file, and four views of the engine's outputs
// sharing one area: the listing, the S-record, Intel HEX and SDE/DDT texts.
//
//   richtext_qt::QtDialogs dialogs;
//   anvil::frmAssembler window(dialogs);
//   window.txtInFile->setText("examples/hello.asm");
//   window.show();
//   window.cmdAssemble->click();   // runs the passes inside the handler, processing events
//
// The engine runs on the window's thread: Assemble hands the path to the engine's Assemble, which
// reads the table and the source before anything is cleared and tells the window when each pass
// starts (the first start is where the window clears the last run's views). It calls the yield hook
// after every statement; the window lets pending events through about every 16 ms, so Stop,
// repaints and resizes get through while the views fill, and a disabled strip keeps a second
// Assemble, a Save or a view switch from starting in the middle of a pass.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "engine/mod_anvil.h"
#include "output/outputs.h"
#include "richtext/document.h"
#include "richtext_qt/dialogs.h"
#include "richtext_qt/event_pacer.h"
#include "richtext_qt/rich_text_view.h"
#include "richtext_qt/run_window.h"
#include "richtext_qt/save_file.h"
#include "richtext_qt/window_settings.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace anvil {

// The base of the proposed save names: the title cut at its first "." (demo.rev.asm gives demo).
// The dots a hidden file's name begins with belong to the name (.demo.asm gives .demo).
QString CutAtFirstDot(const QString& title);

class frmAssembler : public richtext_qt::RunWindow {
    Q_OBJECT

  public:
    struct Options {
        bool UseSettings = true;  // keep the path and the choices in QSettings
        QString OpTablePath;      // empty: OpTable.def where FindOpTable finds it
        // Events are processed when this much time has passed since the last time (tests that
        // act at a given statement use 0).
        std::chrono::nanoseconds PumpInterval = richtext_qt::EventPacer::kInterval;
    };
    explicit frmAssembler(richtext_qt::Dialogs& dialogs, Options options);
    explicit frmAssembler(richtext_qt::Dialogs& dialogs) : frmAssembler(dialogs, Options{}) {}
    ~frmAssembler() override;

    // ---- window operations ----
    void SetControlsEnabled(bool enabled);
    QString PickInputFile(const QString& currentPath);
    // The chosen path, or nothing when the dialog was cancelled or failed (then nothing is written).
    std::optional<QString> PickSaveFile(const QString& proposedName, const QString& extension);
    void SetListingTabs(int widthInCharacters);

    // ---- commands (what the buttons do) ----
    void Assemble();
    void Open() override;
    void Save();
    void Stop() override;
    // A file given on the command line or dropped onto the window: into the path box.
    void SetInputFile(const QString& path) override;
    // Moves the listing's selection to the next (or previous) error or warning line.
    void NextDiagnostic(bool backward = false);
    // Writes one output to a file without a dialog (the format is not read for Binary).
    richtext_qt::SaveResult SaveOutput(OutputKind kind, const QString& path, TextFormat format);

    // ---- state ----
    // The title of the source file whose output the views hold (empty before the first run), the
    // base of the proposed save names; Save cuts it at its first ".".
    QString InputTitle;
    ModAnvil& Engine() { return *engine_; }
    const richtext::Document& Listing() const { return texts_.Listing; }
    const richtext::Document& SRecords() const { return texts_.SRecords; }
    const richtext::Document& IntelHex() const { return texts_.IntelHex; }
    const richtext::Document& DebugText() const { return texts_.DebugText; }
    QString StatusText() const;

    // The pace of the events during a run; Last(): how often they went through in the last
    // assembly and the longest wait.
    const richtext_qt::EventPacer& Pacer() const { return pacer_; }

    // ---- controls, by their names ----
    QGroupBox *Frame1, *Frame2, *Frame3;
    QRadioButton *optList, *optSrec, *optHex, *optSDE, *optBin;
    QPushButton *cmdOpen, *cmdAssemble, *cmdSave, *cmdAbort;
    QRadioButton *optRtf, *optText, *optBinary;
    QCheckBox *chkZ80, *chkz180, *chkAllPasses;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    QLabel *lblMIN, *lblMAX, *lblSizeBytes, *lblErrors, *lblWarnings;
    QLineEdit* txtInFile;
    richtext_qt::RichTextView *rtbListing, *rtbSRec, *rtbHex, *rtbSDe;

    // The path, the boxes, the view and the format (not while UseSettings is off).
    void WriteSettings() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void CreateActions();
    void LayoutViews();
    void ShowView(QRadioButton* option);
    void OnZ80Clicked();
    void OnZ180Clicked();
    void ApplyCounterLabels();
    void RefreshViews();
    // Brings the counters and the views up to date and lets pending events through.
    void PumpEvents();
    // The settings the window holds now, and taking the stored ones at start.
    richtext_qt::WindowSettings Settings() const;
    void ReadSettings();
    void ShowStatus(const QString& text);
    // What the window does as each pass of a run starts; the first start clears the last run's output.
    void OnPassStarting(const PassStart& pass);
    // The error box for a run that could not start or could not read its source, with the reason.
    void ShowRunError(const RunResult& result);

    richtext_qt::Dialogs& dialogs_;
    Options options_;
    OutputTexts texts_;
    fileio::DiskReader files_;
    std::unique_ptr<ModAnvil> engine_;
    QWidget* client_ = nullptr;
    QLabel* status_ = nullptr;
    QButtonGroup *viewGroup_ = nullptr, *formatGroup_ = nullptr;
    int saveFilterIndex_ = 1;
    int letterMTwips_ = richtext::kLetterMTwips;
    std::vector<int> listingTabsTwips_;

    QString runTitle_;                          // the title of the file being assembled
    std::optional<PassStart> runPass_;          // the pass running, or the last one of the last run
    std::vector<std::size_t> diagnosticLines_;  // where the listing's error and warning lines start
    struct CounterLabel {
        std::string Text;
        richtext::Rgb Color;
        bool Changed = false;
    } errors_, warnings_;
    richtext_qt::EventPacer pacer_;
};

}  // namespace anvil
