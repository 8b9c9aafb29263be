#pragma once
// The program's one libVLC instance, shared by every player of the program.
struct libvlc_instance_t;

// Created at first use from the platform's output choice, or from ORVIX_VLC_ARGS
// (blank-separated) when that is set. Throws OrvixError when libVLC cannot start.
libvlc_instance_t *SharedVlcInstance();
