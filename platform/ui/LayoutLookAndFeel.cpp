/*
 * Picks the font a caption is drawn in: the inherited font unless the options turn off
 * UseDefaultFont.
 */
#include "platform/ui/LayoutLookAndFeel.h"

QFont TdxCustomLayoutLookAndFeel::CaptionFont(const TdxLayoutCaptionOptions& options, const QFont& inherited)
{
    return options.UseDefaultFont ? inherited : options.Font;
}
