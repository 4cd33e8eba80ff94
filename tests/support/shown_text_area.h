#pragma once

#include "document/view/text_area.h"

#include <QTest>
#include <memory>

// A new document in a text area of its own, shown and focused: what the tests that drive the
// view start from.
class ShownTextArea {
public:
    // The area, or nothing when its window never showed.
    TextArea *open(QSize size)
    {
        document = std::make_unique<TextDocument>();
        area = std::make_unique<TextArea>(*document);
        area->resize(size);
        area->show();
        if (!QTest::qWaitForWindowExposed(area.get()))
            return nullptr;
        area->setFocus();
        return area.get();
    }
    void close()
    {
        area.reset();
        document.reset();
    }

private:
    std::unique_ptr<TextDocument> document;
    std::unique_ptr<TextArea> area;
};
