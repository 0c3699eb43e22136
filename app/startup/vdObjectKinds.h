// Every kind of report object this build has, for every program that reads
// templates: the demo and the command-line tools link the start-up library
// whole (which brings the engine, barcodes, tables and form controls and SVG
// pictures, each registering itself) and call this before their first
// template, so one template reads the same in all of them.
#pragma once

void vdRegisterObjectKinds();
