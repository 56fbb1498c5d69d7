// The window program: the one application object and the entry routine.

#include "CKorvalentApp.h"
#include "Resources.h"

CKorvalentApp theApp;

int main(int argc, char** argv)
{
    AfxSetResources(&res::ProgramResources());
    return AfxWinMain(argc, argv);
}
