// Links one layer of the program with the layers below it; see CMakeLists.txt.
int main() { return 0; }
