// What the two side panels do alike: open with the focus on their close link,
// and close again.
export const panel = {
  data() { return { show: false }; },
  methods: {
    open() {
      this.show = true;
      this.focusClose();
    },
    toggle() { this.show = !this.show; },
    focusClose() {
      this.$nextTick(() => {
        const close = this.$el.querySelector && this.$el.querySelector('.__close');
        if (close) close.focus();
      });
    },
  },
};
