// frmDisAssembler, the Chisel window: the input file and its load offset, the option boxes, the
// commands Open, DisAssemble, Stop and Save, the choice of view and of save format, the three views
// of a run and the summary of the addresses read.
//
// The window owns the engine and the three documents it writes into; the views paint them. A run
// stays on the window's thread: the engine calls back after every instruction, and about every
// 16 ms the window brings its views and status line up to date and lets pending events through,
// which is how Stop and repaints reach it during a run. The input and the page files are checked
// before a run empties the views: a file that cannot be read leaves the last run's output in place.
//
//   richtext_qt::ScriptedDialogs dialogs;          // or nullptr for the real dialogs
//   chisel::window::frmDisAssembler w(pageFolder, &dialogs);
//   w.txtInFile->setText("prog.com");
//   w.cmdDisAssemble->click();                     // returns when the run has ended
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <string_view>

#include "engine/disassembler.h"
#include "engine/output_forms.h"
#include "richtext/document.h"
#include "richtext_qt/event_pacer.h"
#include "richtext_qt/run_window.h"
#include "richtext_qt/window_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QShortcut;

namespace richtext_qt {
class Dialogs;
class RichTextView;
}  // namespace richtext_qt

namespace chisel::window {

class OffsetBox;

// The folder of the five page files: beside the program, else the installed data folder.
QString PageFolderBesideProgram();

class frmDisAssembler final : public richtext_qt::RunWindow {
    Q_OBJECT

  public:
    // `dialogs` stays owned by the caller; nullptr uses the platform's dialogs.
    explicit frmDisAssembler(const QString& pageFolder, richtext_qt::Dialogs* dialogs = nullptr,
                             QWidget* parent = nullptr);
    ~frmDisAssembler() override;

    // A file given on the command line or dropped onto the window: into the path box. (Save
    // proposes names from the file of the last run, not from the path box.)
    void SetInputFile(const QString& path) override;

    // Settings of the last session (path, offset, boxes, view, save format, window place).
    richtext_qt::WindowSettings Settings() const;
    void ReadSettings();
    void WriteSettings() const override;

    // The commands, as their buttons run them.
    void Open() override;
    void DisAssemble();
    void Stop() override;
    void Save();
    void EnableControls(bool on);
    void SetTabStops(int count);

    // The pace of the events during a run (Interval, AfterEvents for tests; Last() for the benchmark).
    richtext_qt::EventPacer& Pacer() { return pacer_; }
    Disassembler& Engine() { return engine_; }
    const richtext::Document& ListingDocument() const { return listing_; }
    const richtext::Document& SourceDocument() const { return source_; }
    const richtext::Document& HexDocument() const { return hex_; }

    // The name without folder of the file whose output the views hold, set by every run that wrote
    // into them and cut before its first full stop by Save; the base of the names Save proposes.
    // Empty while the views hold no run's output (at start-up, after a run the page files refused).
    QString InputTitle;

    // The controls, under their design names.
    QGroupBox* Frame1;
    QRadioButton *optList, *optSource, *optHex, *optBin;
    QPushButton *cmdOpen, *cmdDisAssemble, *cmdSave;
    QGroupBox* Frame2;
    QRadioButton *optText, *optRTF, *optBinary;
    QCheckBox *chkGenAscii, *chkPrintEQUs16, *chkPrintEQUs8, *chkAsmComp;
    QCheckBox *chkAllPasses, *chkAll16Add, *chkAll8Byte;
    QLabel* Label1;
    OffsetBox* txtOffset;
    QPushButton* cmdAbort;
    QLineEdit* txtInFile;
    QLabel *Label2, *lblLow, *Label3, *lblHi, *Label4, *lblSize;
    richtext_qt::RichTextView *rtbListing, *rtbSource, *rtbHex;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class ViewChoice { None, Listing, Source, Hex, Binary };

    void CreateControls();
    void CreateShortcuts();
    // The option boxes, in the order of the design.
    std::array<QCheckBox*, 7> OptionBoxes() const;
    void ShowView(ViewChoice view);
    void ResizeViews();
    void SetSummary();
    void ShowRunStatus(const QString& state, bool ended = false);
    QString AskInputFile(const QString& current);
    QString AskOutputFile(const QString& proposed, const QString& extension);
    void ShowError(int number, const QString& description);
    void ShowEngineError(const Message& message);
    void SaveBytes(const QString& path, std::string_view bytes);
    void ProcessEventsDuringRun();
    void RefreshViews();

    fileio::DiskReader files_;
    richtext::Document listing_, source_, hex_;
    Disassembler engine_;
    std::unique_ptr<richtext_qt::Dialogs> ownDialogs_;
    richtext_qt::Dialogs* dialogs_;
    QWidget* client_;
    QLabel* status_;
    QShortcut* stopShortcut_;
    ViewChoice view_ = ViewChoice::None;
    richtext_qt::EventPacer pacer_;
};

}  // namespace chisel::window
