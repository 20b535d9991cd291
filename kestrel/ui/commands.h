// The command identifiers of Kestrel's main frame, with the numbers of the board's original resources:
// the framework's standard commands (57600 ...), the board's three (32773-32775), the status bar's panes
// and the frame's own beyond the original menu (32780 ...: programs and the clock, then the CPU window
// and the debugger's commands). The frame builds its actions, menus,
// toolbar and update rules from one table of these (commands.cpp).
#pragma once

namespace kestrel {

enum : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
    ID_INDICATOR_COUNTERS = 61446,
    // The board's commands: start or stop the CPU, the memory browser, the recorder's window.
    ID_CPU_STARTSTOP = 32773,
    ID_MEMORY_BROWSER = 32774,
    ID_TAPE_FILE = 32775,
    // Commands of our own beyond the board's original menu.
    ID_LOAD_PROGRAM = 32780,
    ID_CLOCK_UNLIMITED = 32781,
    ID_CLOCK_REALTIME = 32782,
    ID_HELP_KEYBOARD = 32783,
    // The CPU window, Anvil's listing for it, and the debugger's commands.
    ID_CPU_WINDOW = 32784,
    ID_LOAD_LISTING = 32785,
    ID_DEBUG_CONTINUE = 32786,
    ID_DEBUG_PAUSE = 32787,
    ID_DEBUG_STEP_INTO = 32788,
    ID_DEBUG_STEP_OVER = 32789,
    ID_DEBUG_STEP_OUT = 32790,
    ID_DEBUG_STEP_BACK = 32791,
    ID_DEBUG_BREAKPOINT = 32792,
    ID_DEBUG_RUN_TO_CURSOR = 32793,
};

}  // namespace kestrel
