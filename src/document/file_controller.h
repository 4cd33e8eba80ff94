#pragma once

class TextEditor;

// The file commands and the unsaved-changes question.
class FileController {
public:
    explicit FileController(TextEditor &editor);

    void new_file();
    void open_file();
    void save_file();
    void save_as();
    void on_quit();
    // True when the pending command may go ahead.
    bool maybe_save();

private:
    void declare_unmodified();

    TextEditor &editor;
};
