#pragma once
// The small line icons of the document screens, drawn in code so that they
// stay sharp at every size and need no image files.
#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace kwantel::documents {

enum class Glyph { spark, help, camera, gallery, send, arrow, check, refresh };

// An icon of the glyph in `color` (the brand green by default).
QIcon icon(Glyph glyph, QColor color = QColor(0x12, 0x61, 0x53));

// Draws the glyph into `box`; `mirrored` flips arrows for right-to-left.
void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color,
                bool mirrored = false);

} // namespace kwantel::documents
