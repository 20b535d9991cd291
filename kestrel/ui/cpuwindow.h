// CpuWindow: the CPU window, a modeless tool window over the board's debugger (debugger.h). It shows the
// 8080 registers A, B, C, D, E, H, L, SP, PC and the flags S, Z, AC, P, CY in boxes of their own, the Z80
// registers (IX, IY, the alternate set, I, R) in a second group, values changed since the previous stop
// in red; the code around PC (CodePane: the source lines of a loaded Anvil listing where it covers the
// addresses and matches memory, else the instructions decoded by the kit's decoder), the stack from SP
// upwards with the return addresses named, why the CPU stopped, the listing's state, and what "Schritt
// zurück" does not rewind. While the CPU is paused a register box takes a hex value (Enter or leaving
// the box writes it into the CPU) and a flag box toggles its bit.
//
// The debugger's commands are the frame's (commands.cpp: "Debuggen" menu, toolbar, shortcuts); the
// window carries them out (Continue, StepInto, ...) and answers the frame's enabled rules (CanStep, ...).
// The board's stop handler runs on the CPU thread: it only queues a refresh to this window's thread,
// one at a time, where the window, the memory browser and the frame's commands are brought up to date.
//
//     CpuWindow cpu(board, decoder, frame);
//     cpu.ShowWindow();
//     cpu.SetListing("counter.ls", listing);
//     cpu.StepInto();
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "debugger.h"
#include "listing.h"
#include "toolwindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolBar;

namespace kestrel {

class CKestrelDoc;
class CodeDecoder;
class CodePane;

class CpuWindow : public CToolWindow {
    Q_OBJECT
  public:
    static const QColor kChangedColour;
    // The note on what stepping back leaves as it is.
    static const char* const kStepBackNote;

    // decoder: the kit's decoder, or null when its page files could not be loaded (decoderProblem says
    // why; the code pane then shows only the listing's lines).
    CpuWindow(CKestrelDoc& board, std::unique_ptr<CodeDecoder> decoder, const QString& decoderProblem,
              QWidget* parent);
    ~CpuWindow() override;

    // Shows the window (beside the board the first time) and turns the step-back history on.
    void ShowWindow();
    // The commands' toolbar and shortcuts (the frame's actions).
    void AddCommands(const QList<QAction*>& actions);

    // A listing read by the frame's files: shown where it covers the code and matches memory.
    void SetListing(const QString& path, Listing listing);
    bool HasListing() const { return listing_.has_value(); }
    // Whether every statement of the listing with bytes matches memory (checked at each refresh).
    bool ListingMatches() const { return listingMatches_; }

    // ---- the commands ----
    void Continue();
    void Pause();
    void StepInto();
    void StepOver();
    void StepOut();
    void StepBack();
    void ToggleBreakpoint();  // on the cursor row of the code pane, else at PC
    void RunToCursor();       // "Ausführen bis hier": to the cursor row
    // ---- their enabled rules ----
    bool IsHeld() const;
    bool CanContinue() const;
    bool CanPause() const;
    bool CanStep() const;  // paused, or the board switched off (a step starts it held)
    bool CanStepBack() const;
    bool CanToggleBreakpoint() const;
    bool CanRunToCursor() const;

    // Brings every box, the code, the stack and the notes up to date (after a stop, an edit, a listing).
    void Refresh();
    // The frame's status timer (every 250 ms): refreshes when the CPU was started or stopped from
    // elsewhere, or a listing that did not match memory matches it now (a program typed in meanwhile).
    void Poll();

    // For tests and the frame.
    CodePane& Code() { return *code_; }
    QListWidget& Stack() { return *stack_; }
    QLineEdit* RegisterBox(const QString& name) const;
    QCheckBox* FlagBox(const QString& name) const;
    QLabel& StopLabel() { return *stopLabel_; }
    QLabel& ListingLabel() { return *listingLabel_; }
    QLabel& NoteLabel() { return *noteLabel_; }
    uint64_t RefreshCount() const { return refreshes_; }

  signals:
    void VisibilityChanged();
    void Stopped();  // after each stop's refresh (the frame updates its commands and the memory browser)

  protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildWindow();
    void OnStopHandler();  // CPU thread
    void WriteRegister(const QString& name);
    void WriteFlag(const QString& name, bool on);
    void ShowRegisters(bool paused);
    void ShowCode(bool paused);
    void ShowStack(bool paused);
    void ShowNotes(bool paused);
    void CheckListing();
    void ToggleBreakpointAtRow(int row);
    Debugger& Debug() const;

    CKestrelDoc& board_;
    std::unique_ptr<CodeDecoder> decoder_;
    QString decoderProblem_;
    std::optional<Listing> listing_;
    QString listingPath_;
    bool listingMatches_ = false;
    std::size_t listingDiffer_ = 0;
    int listingFirstDiffer_ = -1;

    QToolBar* tools_ = nullptr;
    std::map<QString, QLineEdit*> registers_;
    std::map<QString, QCheckBox*> flags_;
    CodePane* code_ = nullptr;
    QListWidget* stack_ = nullptr;
    QLabel* stopLabel_ = nullptr;
    QLabel* listingLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;

    std::atomic<bool> refreshQueued_{false};
    uint64_t refreshes_ = 0;
    bool showing_ = false;                             // refreshing the boxes: their edits are no user's
    bool shownPaused_ = false, shownRunning_ = false;  // the state the last refresh showed
};

}  // namespace kestrel
