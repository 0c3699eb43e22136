#include "app/startup/vdObjectKinds.h"
#include "report/vdxClass_report.h"

void vdRegisterObjectKinds()
{
    // The engine, barcode, table, form-control and SVG libraries register
    // from their static initialisers once linked; the report's own classes
    // are registered here, before the first template.
    vdxRegisterReportClasses();
}
