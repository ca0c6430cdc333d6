#pragma once
// The celebration over the television display: confetti over the whole screen and a
// document in the middle, played once over 6 s.
class QWidget;

namespace korvanto {

QWidget* makeTelevisionCelebration(QWidget* parent);
// From the beginning.
void restartTelevisionCelebration(QWidget* celebration);
void stopTelevisionCelebration(QWidget* celebration);

}  // namespace korvanto
