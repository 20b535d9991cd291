#include "richtext_qt/save_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <streambuf>
#include <vector>

namespace richtext_qt {

namespace {

// An output stream buffer over a QIODevice, 64 KB at a time.
class DeviceBuffer final : public std::streambuf {
  public:
    explicit DeviceBuffer(QIODevice& device) : device_(device), buffer_(64 * 1024) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~DeviceBuffer() override { sync(); }

  protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const auto n = pptr() - pbase();
        if (n > 0 && device_.write(pbase(), n) != n) return -1;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return 0;
    }

  private:
    QIODevice& device_;
    std::vector<char> buffer_;
};

SaveResult Failure(const QSaveFile& file, const QString& path) {
    SaveResult r;
    r.Ok = false;
    switch (file.error()) {
        case QFileDevice::PermissionsError:
            r.ErrorNumber = 70;
            break;
        case QFileDevice::ResourceError:
            r.ErrorNumber = 61;
            break;
        case QFileDevice::WriteError:
            r.ErrorNumber = 57;
            break;
        default:
            r.ErrorNumber = QFileInfo(path).absoluteDir().exists() ? 75 : 76;
            break;
    }
    const QString reason =
        file.errorString().isEmpty() ? QStringLiteral("Path/File access error") : file.errorString();
    r.Description = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), reason);
    return r;
}

}  // namespace

SaveResult SaveWhole(const QString& path, const std::function<void(std::ostream&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Failure(file, path);
    bool written;
    {
        DeviceBuffer buffer(file);
        std::ostream out(&buffer);
        write(out);
        out.flush();
        written = static_cast<bool>(out);
    }
    if (!written || file.error() != QFileDevice::NoError) {
        SaveResult r = Failure(file, path);
        file.cancelWriting();
        return r;
    }
    if (!file.commit()) return Failure(file, path);
    return {};
}

}  // namespace richtext_qt
