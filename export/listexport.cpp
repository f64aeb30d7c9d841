#include "export/gridexport.h"
#include "export/myclass.h"
#include "widgets/listscreen.h"

namespace tarvo {

namespace {

// The "导出Excel" button of every list, by the exporter its screen names.
void exportListed(ListSpec::Exporter exporter, DataSet* query_, DBGridEh* dbgrid1) {
    using E = ListSpec::Exporter;
    switch (exporter) {
        case E::File:
            ExportGridToFile(dbgrid1);
            break;
        case E::Excel:
            ExportGridToExcel(dbgrid1);
            break;
        case E::DataSetXls:
            ExportDBGridToXls(query_, dbgrid1);
            break;
        case E::GridXls:
            ExportGridEhToXls(query_, dbgrid1);
            break;
    }
}

// Before main() runs; the pointer it sets is plain data, zero until then.
const bool handedIn = (ListScreen::exportList = &exportListed, true);

}  // namespace

}  // namespace tarvo
