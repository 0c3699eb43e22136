// An item tree built in memory as saving it and loading it back would give
// it, without the text in between.
#pragma once

class TvdXMLItem;

// Makes the tree what TvdXMLDocument's writer and reader would make of it: a
// copy of an object then skips writing and parsing its document. False, with
// the tree as it was, where only the text can tell (names or attribute texts
// the reader would take apart, characters UTF-8 cannot hold, content beside
// child elements, items kept outside memory).
bool vdXMLAsReadBack(TvdXMLItem *root);
