#pragma once

#include <QWidget>

class EntryField;
class QShowEvent;
class TextArea;

// The find and replace window: Find marks every occurrence with the "found" tag, Replace
// rewrites the whole text with every occurrence replaced.
class FindReplaceDialog : public QWidget {
    Q_OBJECT

public:
    FindReplaceDialog(TextArea &text, QWidget *parent);

    void do_find();
    void do_replace();

    EntryField *find_entry = nullptr;
    EntryField *replace_entry = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TextArea &text;
};
