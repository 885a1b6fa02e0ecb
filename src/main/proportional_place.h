#pragma once
// Where a control anchored to no side of its parent stands after the parent
// was resized: its centre keeps the same fraction of the parent's width and
// height as at design time, its size stays.
#include <QRect>
#include <QSize>

QRect ProportionalPlace(const QRect& designed, const QSize& designedParent, const QSize& parent);
