// A report without a preview control of its own opens this window.
#include "preview/window/vdxPreviewForm.h"

namespace {
const bool previewFormInstalled = [] {
    vdxPreviewFormClass() = [](QWidget *owner) -> TvdxCustomPreviewForm * { return new TvdxPreviewForm(owner); };
    return true;
}();
} // namespace
