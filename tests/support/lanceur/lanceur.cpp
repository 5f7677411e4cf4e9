// Entry point of the test programs whose source cannot define main() itself:
// those that use the helpers of the namespace main (a namespace and the
// global function main cannot share a name in one source file).
int nuvraTests(int argc, char **argv);

int main(int argc, char **argv) { return nuvraTests(argc, argv); }
