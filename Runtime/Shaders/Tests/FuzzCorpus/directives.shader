Shader "D" {
#error stop
#LINE 40
/* open