/*
 * Starts the bar one millisecond long until an owner sets its length.
 */
#include "PlayerProgressView.h"

PlayerProgressView::PlayerProgressView(QWidget* parent) : CustomSliderBar(parent) { setLength(1); }
