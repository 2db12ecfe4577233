// pxlres carries no code: its resources are compiled from pxlres.rc.
