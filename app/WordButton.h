#pragma once

#include <QPushButton>

namespace zandle::app {

// The button under the board whose caption is the word being built; pressing
// it enters the word. A screen reader hears "Word being built: STAR", or
// "Word being built: none" while the caption is empty.
class WordButton : public QPushButton {
    Q_OBJECT
public:
    explicit WordButton(QWidget* parent = nullptr);
};

}  // namespace zandle::app
