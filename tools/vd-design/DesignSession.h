// What vd-design opens for a file that is not there yet, shared with the
// tests of the designer window.
#pragma once

class QString;
class TvdxDesignerForm;
class TvdxReport;

namespace vdtool {

class TDataSets;

// A file not there yet, as an editor takes it: File > New Report's design
// under its name, the data options' data sets listed in it (the data tree
// shows them at once), and Save offered at once, writing the file without
// asking for a name.
void NewDesign(TvdxDesignerForm *form, TvdxReport &report, const TDataSets &data, const QString &file);

} // namespace vdtool
