#pragma once

#include "client/theme/palette.h"
#include "client/widgets/icons.h"

#include <QFrame>
#include <QToolButton>

#include <optional>

namespace tarnwick {

enum class LabelShown { Beside, TooltipOnly };

// A toolbar button: an 18-unit icon in the given colour (the brand colour by default), the
// label beside it when asked; the label is always its tooltip and accessible name.
class ToolButton : public QToolButton {
    Q_OBJECT
public:
    ToolButton(Icon icon, const QString& label, LabelShown shown, std::optional<Argb> colour,
               QWidget* parent);
};

// The thin separator between toolbar groups.
class ToolDivider : public QFrame {
    Q_OBJECT
public:
    explicit ToolDivider(QWidget* parent);
};

} // namespace tarnwick
