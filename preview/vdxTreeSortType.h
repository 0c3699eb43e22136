// The order a tree panel shows its items in: the preview's outline and the
// designer's data tree share it, and their settings store it as 0 to 2.
#pragma once

enum TvdxTreeSortType { dtsUnsorted, dtsAscending, dtsDescending };
