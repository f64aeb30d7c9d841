// Reads the first worksheet of an .xls workbook and writes its cells to standard output.
//
// The program runs this in a process of its own: the workbook comes from outside, and a damaged
// one can bring the reading library down. Whatever happens here, the program only sees an exit
// code and text it checks line by line.
//
// Usage: tarvo-xlsread <workbook> <columns>
// Exit codes: 0 read, 1 usage, 2 not a workbook, 3 no readable worksheet.
// Output (UTF-8):
//   TARVO-XLS 1
//   <rows> <columns written>, rows counting up to the last one with a cell in those columns
//   one line per cell, row by row: "<type>" or "<type> <value>", where type is the reader's
//   cell type number; text values escape backslash, line feed and carriage return as \\, \n,
//   \r; "E" marks a cell that could not be read
//   END
#include <freexl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A workbook may claim far more rows than it holds; rows after the last one with a cell are
// no rows of the sheet.
unsigned int usedRows(const void* handle, unsigned int rows, unsigned short cols) {
    for (unsigned int r = rows; r > 0; --r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r - 1, c, &cell) != FREEXL_OK ||
                cell.type != FREEXL_CELL_NULL)
                return r;
        }
    return 0;
}

// Whatever a workbook makes the library do, this process stays within bounds of its own; the
// program also stops it when it takes too long.
void limitSelf() {
#ifndef __SANITIZE_ADDRESS__
    // AddressSanitizer's shadow memory alone takes far more address space than this.
    const rlimit memory{1UL << 30, 1UL << 30};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{20, 20};
    setrlimit(RLIMIT_CPU, &cpu);
}

void putEscaped(const char* s) {
    for (; s && *s; ++s) {
        switch (*s) {
            case '\\':
                std::fputs("\\\\", stdout);
                break;
            case '\n':
                std::fputs("\\n", stdout);
                break;
            case '\r':
                std::fputs("\\r", stdout);
                break;
            default:
                std::fputc(*s, stdout);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: tarvo-xlsread <workbook> <columns>\n", stderr);
        return 1;
    }
    const long wanted = std::strtol(argv[2], nullptr, 10);
    if (wanted < 1 || wanted > 256) return 1;
    limitSelf();

    const void* handle = nullptr;
    if (freexl_open(argv[1], &handle) != FREEXL_OK) return 2;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) {
        freexl_close(handle);
        return 3;
    }
    const unsigned short written = static_cast<unsigned short>(std::min<long>(cols, wanted));
    rows = usedRows(handle, rows, written);
    std::printf("TARVO-XLS 1\n%u %u\n", rows, static_cast<unsigned>(written));
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < written; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK) {
                std::fputs("E\n", stdout);
                continue;
            }
            std::printf("%d", static_cast<int>(cell.type));
            switch (cell.type) {
                case FREEXL_CELL_INT:
                    std::printf(" %d", cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    std::printf(" %.17g", cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    std::fputc(' ', stdout);
                    putEscaped(cell.value.text_value);
                    break;
                default:
                    break;
            }
            std::fputc('\n', stdout);
        }
    }
    std::fputs("END\n", stdout);
    freexl_close(handle);
    return std::fflush(stdout) == 0 ? 0 : 2;
}
