// The assembly driver: resolving passes until a pass enters no new symbol, then the final pass that
// writes the listing and the object texts. Each pass reads the source from its first line.
#include "engine/hex_text.h"
#include "engine/mod_anvil.h"

namespace anvil {

RunResult ModAnvil::Assemble(const std::string& sourcePath) {
    RunResult result;
    // Both files are read before anything is cleared, so that an assembly that cannot start leaves
    // the views and the state of the last one as they were. The first pass takes the source as read
    // here; every further pass reads it again from its first line.
    const fileio::ReadResult table = files_.Read(OpTablePath);
    if (!table) {
        result.Status = RunStatus::NoOpTable;
        result.Message = fileio::CannotRead(OpTablePath, table.Reason);
        result.Reason = table.Reason;
        return result;
    }
    fileio::ReadResult source = files_.Read(sourcePath);
    if (!source) {
        result.Status = RunStatus::SourceUnreadable;
        result.Message = fileio::CannotRead(sourcePath, source.Reason);
        result.Reason = source.Reason;
        return result;
    }
    if (!InitAssemblyFrom(table.Text, &result.Message)) {
        result.Status = RunStatus::NoOpTable;
        return result;
    }
    AbortRequested = false;
    SourceUnreadable = false;
    SourceMessage.clear();
    SourceReason.clear();
    PassStart start{1, 1, source.Text.size()};
    auto startPass = [&](std::int16_t passNumber) {
        start.Count = ++result.Passes;
        start.PassNumber = passNumber;
        if (hooks_.PassStarting) hooks_.PassStarting(start);
    };
    startPass(1);
    bool more = RunPass(1, source.Text);
    std::string().swap(source.Text);  // the next pass holds its own reading
    for (std::int16_t pass = 2; !AbortRequested && more && !SourceUnreadable; ++pass) {
        startPass(pass);
        more = AssemblePass(pass, sourcePath);
    }
    if (!AbortRequested && !SourceUnreadable) {
        startPass(0);
        AssemblePass(0, sourcePath);
    }
    if (SourceUnreadable) {
        result.Status = RunStatus::SourceUnreadable;
        result.Message = SourceMessage;
        result.Reason = SourceReason;
    } else if (AbortRequested) {
        result.Status = RunStatus::Stopped;
    }
    return result;
}

bool ModAnvil::AssemblePass(std::int16_t passNumber, const std::string& sourcePath) {
    const fileio::ReadResult source = files_.Read(sourcePath);
    SourceUnreadable = !source;
    SourceReason = source.Reason;
    if (!source) {
        SourceMessage = fileio::CannotRead(sourcePath, source.Reason);
        return false;
    }
    SourceMessage.clear();
    return RunPass(passNumber, source.Text);
}

bool ModAnvil::RunPass(std::int16_t passNumber, const std::string& source) {
    ErrorCount = 0;
    WarningCount = 0;
    ShowCounters();
    PassNumber = passNumber;
    LocationCounter = 0;
    SkipFlag = false;
    NewSymbolEntered = false;
    Writers.StartBlock(0);
    pieceStarts_.clear();
    nextPiece_ = 0;
    SourceLine = 0;

    // Lines end in CR LF, LF or CR; a last line without an ending counts, an ending at the end of the
    // file starts no further line.
    std::size_t nextLine = 0;
    LineScan scan;  // the line being assembled; its statement when it has one only
    std::string hex;
    std::string_view listOperands, listComment;

    for (;;) {
        const bool pending = nextPiece_ < pieceStarts_.size();
        if ((!pending && nextLine >= source.size()) || AbortRequested) break;
        UsedZ80 = UsedZ180 = UsedIndexReg = false;
        LineAddress = LocationCounter;
        Statement& st = scan.St;
        if (!pending) {
            // Most lines are one statement with nothing to protect: the one look at their characters
            // that finds their end splits them too.
            scan = ScanLine(source, nextLine);
            line_ = std::string_view(source).substr(nextLine, scan.End - nextLine);
            nextLine = scan.Next;
            ++SourceLine;
            pieceStarts_.assign(1, 0);
            nextPiece_ = 0;
            if (scan.Split) {
                nextPiece_ = 1;
            } else {
                if (line_.find('\'') != std::string_view::npos) {
                    protectedLine_ = ProtectQuotedChars(line_);
                    line_ = protectedLine_;
                }
                for (std::size_t i = line_.find('!'); i != std::string_view::npos; i = line_.find('!', i + 1))
                    pieceStarts_.push_back(i + 1);
            }
        }
        if (nextPiece_ == 0 || pending) {
            const std::size_t start = pieceStarts_[nextPiece_];
            const std::size_t end =
                nextPiece_ + 1 < pieceStarts_.size() ? pieceStarts_[nextPiece_ + 1] - 1 : line_.size();
            ++nextPiece_;
            st = ScanStatement(line_.substr(start, end - start), start, movedStatement_);
        }

        hex.clear();
        DirectiveLine = true;
        listOperands = st.Operands;
        listComment = st.Comment;
        try {
            ProcessStatement(st, hex, listOperands, listComment);
        } catch (const TerminalStop& stop) {
            // Ends the pass at once: no listing line, no finished records, no statistics.
            Report(stop.Id, stop.Text);
            Writers.LeaveOpen(PassNumber);
            return NewSymbolEntered;
        }
        const HexChars address =
            LocationCounter == LineAddress ? HexChars{{' ', ' ', ' ', ' '}, 4} : HexFixed(LineAddress, 16);
        ListLine(address, hex, st.Label, st.Mnemonic, listOperands, listComment);
        if (hooks_.Yield) hooks_.Yield();
    }

    views_.rtbListing.SetColor(listing_colors::kPlain);
    Writers.SRecordFinish(PassNumber, EntryAddress);
    Writers.IntelHexFinish(PassNumber, EntryAddress);
    Writers.DebugTextFinish(PassNumber);
    if (AbortRequested) return false;
    ListStatistics();
    ListSymbols();
    return NewSymbolEntered;
}

}  // namespace anvil
