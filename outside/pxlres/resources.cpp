// pxlres carries no code: its resources are compiled from its scripts.
