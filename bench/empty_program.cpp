// The yardstick of first_line_bench: a C++ program that starts and ends.
int main() { return 0; }
