// The program each layer is linked whole into, with only the layers below it (see
// CMakeLists.txt): it references nothing itself, so a link error there is a layer calling up.
int main() { return 0; }
