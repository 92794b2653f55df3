// Baseline for the hand-off benchmark: a console program that does nothing.
int main() {
  return 0;
}
