// The program's entry point. Everything else starts in lancerNuvra.
#include "app/lancement.h"

int main(int argc, char **argv)
{
    return lancerNuvra(argc, argv);
}
