// Single lines of a component's undo snapshot: what SaveToStream (with the
// children, without default values, not streaming) writes for some of the
// components of its tree, each as the whole snapshot has it at its depth.
#pragma once
#include <QByteArray>
#include <QList>
#include <utility>

class TvdxComponent;

// The elements of Components (each with its depth below Root, and with its
// subtree), one after the other, as Root's snapshot writes them.
QByteArray vdxSnapshotElements(TvdxComponent *root, const QList<std::pair<TvdxComponent *, int>> &components);
