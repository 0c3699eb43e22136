// Whether a file about to be written is one that the same run reads: a tool
// told to write its PDF over its own template, or a label job over the
// database it reads, would leave neither. Checked before anything is read.
//
// Two names are the same file when both exist and have the same device and
// inode (hard links and symbolic links included), or, where the output does
// not exist yet, when they are the same path once made absolute and clean
// (the folder's links resolved). An output that exists and is no regular
// file (a device, a FIFO, a socket) is written in place and replaces
// nothing, so it is never the same file as an input; "-" (standard output)
// neither.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A file a run reads, with what it is: {"template", "a.vd3"}.
struct TvdInputFile {
    QString role;
    QString file;
};

// The index in inputs of the first one that writing output would replace,
// -1 when none does. Empty names are skipped.
int vdOutputOverInput(const QString &output, const QStringList &inputs);

// The refusal when writing output would replace one of inputs, naming both
// ("refusing to write OUT: it is the same file as the template IN"); empty
// when it would not.
QString vdOutputOverInputRefusal(const QString &output, const QList<TvdInputFile> &inputs);
// Whether a text is such a refusal: it names both files and needs no more words.
bool vdIsOutputRefusal(const QString &text);
// Such a refusal as a sentence said to a user who chose the name:
// "Refusing to write OUT: ... IN. Nothing was written; choose another name."
QString vdOutputRefusalSentence(QString refusal);

// Whether two outputs are one file (a device or FIFO too): written twice,
// the second would undo the first, or mix into it.
bool vdSameOutputFile(const QString &a, const QString &b);
