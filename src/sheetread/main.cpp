// ty3sheetread <xls|wps> <file>: reads the first worksheet of an Excel 97-2003 workbook (xls) or
// of a Lotus 1-2-3 or Quattro Pro file (wps) and writes it to standard output as the frames of
// platform/fileio/SheetFrames.h. The import runs it in a process of its own, under limits: the
// libraries are not safe against damaged files, and a crash here is only a message there.
#include "sheetread/SheetDump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <unistd.h>

namespace {

class StdOut final : public ty3::sheetread::Output {
public:
    bool write(const std::string& bytes) override
    {
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            left -= std::size_t(n);
        }
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "xls") != 0 && std::strcmp(argv[1], "wps") != 0)) {
        std::fprintf(stderr, "usage: ty3sheetread xls|wps FILE\n");
        return 2;
    }
    StdOut out;
    try {
        if (std::strcmp(argv[1], "xls") == 0)
            ty3::sheetread::dumpXls(argv[2], out);
        else
            ty3::sheetread::dumpWps(argv[2], out);
    } catch (const std::bad_alloc&) {
        // What was written so far stays; the failure frame closes the stream.
        ty3::sheetframes::Writer w;
        w.failure(ty3::sheetframes::OutOfMemory, 0);
        out.write(w.bytes);
    }
    return 0;
}
