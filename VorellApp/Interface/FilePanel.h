#pragma once

class QAbstractFileIconProvider;
class QFileDialog;

namespace Vorell {

// Readies one of Qt's own file panels before it is shown: sizes and dates in the interface
// locale, icons and kinds told by name alone, and a side panel and list columns wide enough
// for their words in the interface language.
void prepareFilePanel(QFileDialog& panel);

// The panels' icons and kinds, told from a file's name and never from its contents: opening a
// file to guess its kind blocks on a special one that looks regular (/proc/kmsg waits for the
// kernel's next message), and Qt's list asks for every entry of a folder shown or typed.
const QAbstractFileIconProvider& nameOnlyFileIcons();

}  // namespace Vorell
